// The bot's difficulty curve file: any bytes. Either it is refused with a reason and leaves the
// band 0-1 everywhere, or every band it gives lies within 0-1, low first.
#include "bot/report.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bot::Curve curve;
  std::string error;
  const bool ok = bot::parseCurve(text, curve, error);
  FUZZ_CHECK(ok || !error.empty(), "a refused curve says why");
  for (int level = 1; level <= 192; ++level) {
    FUZZ_CHECK(curve.low[level] >= 0 && curve.high[level] <= 1, "bands lie within 0-1");
    FUZZ_CHECK(curve.low[level] <= curve.high[level], "a band's low end comes first");
    if (!ok) FUZZ_CHECK(curve.low[level] == 0 && curve.high[level] == 1, "a refused curve asks nothing");
  }
  return 0;
}
