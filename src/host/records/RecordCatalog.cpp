/*
 * Builds the list of table-owning record classes once. Each entry is a name and a factory that
 * constructs that record class on a given database and returns it as an owned CKtRSet.
 */
#include "host/records/RecordCatalog.h"

#include "host/records/ZArchiv.h"
#include "host/records/ZBehandlung.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPools.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"

namespace host {
namespace {

// The name is given apart from the type, so it must be kept equal to the class by hand; import
// finds classes by this text.
template <class R>
RecordClass Make(const char* name) {
  return {name, [](CKtDatabase& db) { return std::unique_ptr<CKtRSet>(new R(db)); }};
}

}  // namespace

const std::vector<RecordClass>& TableRecordClasses() {
  // A function-local static is built on the first call. Its order is the order export writes the
  // classes.
  static const std::vector<RecordClass> all = {
      Make<CZMoxSystem>("CZMoxSystem"), Make<CZPraxis>("CZPraxis"),     Make<CZMandant>("CZMandant"),   Make<CZAdr>("CZAdr"),
      Make<CZBank>("CZBank"),           Make<CZPersonal>("CZPersonal"), Make<CZLeb>("CZLeb"),           Make<CZKTraeger>("CZKTraeger"),
      Make<CZMoxKas>("CZMoxKas"),       Make<CZPat>("CZPat"),           Make<CZPatInfo>("CZPatInfo"),   Make<CZVDesc>("CZVDesc"),
      Make<CZPlan>("CZPlan"),           Make<CZLBlock>("CZLBlock"),     Make<CZEBZ>("CZEBZ"),           Make<CZBeh>("CZBeh"),
      Make<CZABefund>("CZABefund"),     Make<CZGO>("CZGO"),             Make<CZFreiText>("CZFreiText"), Make<CZArchiv>("CZArchiv"),
      Make<CZQuaMaDoku>("CZQuaMaDoku"), Make<CZParPool>("CZParPool"),   Make<CZProgPool>("CZProgPool"),
  };
  return all;
}

}  // namespace host
