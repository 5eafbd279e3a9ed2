// The automation frames and their decoders on arbitrary bytes: a stream fed
// whole or in pieces of any size (the server takes whatever has arrived)
// gives the frames one pass over all its bytes finds, holds part of a frame
// until the rest comes, breaks only at a length above the limit, nothing
// crashes or leaks (ASan), and whatever decodes encodes to bytes that decode
// to the same bytes again.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "compat/AutomationWire.h"

using namespace compat::automation;

namespace {

template <typename Decode, typename Encode>
void CheckStable(std::string_view payload, Decode decode, Encode encode) {
  auto first = decode(payload);
  if (!first) return;
  std::string bytes = encode(*first);
  auto again = decode(bytes);
  Check(again.has_value(), "an encoded message decodes");
  Check(encode(*again) == bytes, "decoding and encoding again changes nothing");
}

void CheckPayload(std::string_view payload) {
  CheckStable(payload, DecodeRequest, EncodeRequest);
  CheckStable(payload, DecodeAnswer, EncodeAnswer);
}

std::vector<std::string> Drain(FrameReader& reader) {
  std::vector<std::string> frames;
  while (auto frame = reader.Next()) frames.push_back(std::move(*frame));
  Check(!reader.HasFrame(), "nothing whole is left after draining");
  return frames;
}

// The frames of a stream as one pass over all its bytes finds them, and
// whether it ends broken or with part of a frame.
struct Cut {
  std::vector<std::string> frames;
  bool broken = false, partial = false;
};

Cut CutWhole(std::string_view stream) {
  Cut cut;
  std::size_t at = 0;
  while (stream.size() - at >= 4) {
    auto length = FrameLength(stream.substr(at, 4));
    if (!length) return cut.broken = true, cut;
    if (stream.size() - at - 4 < *length) break;
    cut.frames.emplace_back(stream.substr(at + 4, *length));
    at += 4 + *length;
  }
  cut.partial = at < stream.size();
  return cut;
}

}  // namespace

// The first byte chooses where the rest is cut; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::uint32_t cuts = data[0] * 2654435761u + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckPayload(stream);
  const Cut expected = CutWhole(stream);

  FrameReader whole;
  whole.Feed(stream);
  Check(Drain(whole) == expected.frames, "the stream fed at once gives its frames");

  FrameReader pieces;
  std::vector<std::string> got;
  for (std::size_t at = 0; at < stream.size();) {
    cuts = cuts * 1103515245u + 12345u;
    std::size_t piece = 1 + (cuts >> 16) % 13;
    pieces.Feed(stream.substr(at, piece));
    at += piece;
    for (auto& frame : Drain(pieces)) got.push_back(std::move(frame));
  }
  Check(got == expected.frames, "pieces give the frames the whole stream gives");
  for (const FrameReader* reader : {&whole, &pieces}) {
    Check(reader->Broken() == expected.broken, "a stream breaks only at a length above the limit");
    Check(expected.broken || reader->Partial() == expected.partial, "part of a frame is held until the rest comes");
  }
  for (const auto& frame : expected.frames) CheckPayload(frame);
  return 0;
}
