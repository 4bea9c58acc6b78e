// The host bridge: static methods looked up by name and signature, called with no arguments.
// The bridge itself logs nothing; the game writes its own lines around the calls.
#include "host.h"

namespace host {

namespace {

// The function-local static is built on first use, so it is ready even for a caller running during
// another file's static initialisation.
std::unique_ptr<Host>& slot() {
  static std::unique_ptr<Host> h;
  return h;
}

}  // namespace

RecordingHost::RecordingHost() {
  for (const char* m : {"loadRewardedVideoAd", "loadIntestial", "showIntestial", "showRewardVideo",
                        "rateMe", "privacy", "closeApp"})
    methods[m] = "()V";
  methods["WatchRewardVideo"] = "()Z";
  methods["hasRewardedVideo"] = "()Z";
}

// The signature must match exactly: "closeApp" is stored as "()V", so asking for it as "()Z"
// fails.
bool RecordingHost::lookup(const std::string& method, const std::string& signature) {
  auto it = methods.find(method);
  return it != methods.end() && it->second == signature;
}

void RecordingHost::callVoid(const std::string& method) {
  calls_.push_back(method);
  if (onCall) onCall(method);
}

bool RecordingHost::callBool(const std::string& method) {
  calls_.push_back(method);
  // Runs before the answer is read, so the callback can still change `hasVideo` or `rewardedVideo`
  // for this very call.
  if (onCall) onCall(method);
  if (method == "hasRewardedVideo") return hasVideo;
  return method == "WatchRewardVideo" ? rewardedVideo : false;
}

std::vector<std::string> RecordingHost::takeCalls() {
  std::vector<std::string> out;
  out.swap(calls_);
  return out;
}

// Destroys the previous host, so pointers kept from current() or recorder() dangle; after a null,
// current() makes a fresh RecordingHost.
void setHost(std::unique_ptr<Host> h) { slot() = std::move(h); }

Host* current() {
  if (!slot()) slot() = std::make_unique<RecordingHost>();
  return slot().get();
}

RecordingHost* recorder() { return dynamic_cast<RecordingHost*>(current()); }

void callStaticVoidMethod(const std::string& method) {
  Host* h = current();
  if (!h->lookup(method, "()V")) return;
  h->callVoid(method);
}

// A false result can mean either a failed lookup or the host's own answer.
bool callStaticBooleanMethod(const std::string& method) {
  Host* h = current();
  if (!h->lookup(method, "()Z")) return false;
  return h->callBool(method);
}

}  // namespace host
