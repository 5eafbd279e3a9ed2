// The send date of an application's history line as its claim to be sent.
// The date is stored before the document goes to the telematics module,
// in one write transaction that first checks that no date is there, so that
// of two senders (two processes, or a retry after a crash) only one hands
// the document over. Internal to src/ebz/.
#pragma once
#include <string>

namespace ebz {

enum class SendClaim { Claimed, SentAlready, Failed };

// Claims the line (patient, plan, running number as stored) for a send on
// `date`: SentAlready when it has a send date, Failed when the record cannot
// be read or written.
SendClaim ClaimSend(const std::string& patNr, const std::string& planNr, const std::string& lfdNr,
                    const std::string& date);
// Takes the claim back after a send that did not happen: the send date is
// cleared when it still is `date`. False when the record cannot be written.
bool ReleaseSendClaim(const std::string& patNr, const std::string& planNr, const std::string& lfdNr,
                      const std::string& date);

}  // namespace ebz
