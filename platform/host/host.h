// The bridge to the host application (advertising, store rating, privacy page, closing the app).
// The game calls a host static method by name and signature ("()V" or "()Z") with no
// arguments; when the lookup fails nothing happens (a failed "()Z" call answers false).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

/// What a platform's host provides.
class Host {
 public:
  virtual ~Host() = default;
  /// True when the method exists with this signature.
  virtual bool lookup(const std::string& method, const std::string& signature) = 0;
  virtual void callVoid(const std::string& method) = 0;
  virtual bool callBool(const std::string& method) = 0;
};

/// Records every call ("name" in order) and answers from a table of methods. The default table
/// has the eight game methods and "hasRewardedVideo"; "WatchRewardVideo" (a video is ready
/// now) answers `rewardedVideo`, "hasRewardedVideo" (the host shows rewarded videos at all)
/// answers `hasVideo`.
class RecordingHost : public Host {
 public:
  RecordingHost();
  bool lookup(const std::string& method, const std::string& signature) override;
  void callVoid(const std::string& method) override;
  bool callBool(const std::string& method) override;
  /// Calls since the last take (and clears them).
  std::vector<std::string> takeCalls();
  const std::vector<std::string>& calls() const { return calls_; }
  /// Methods the host knows, by name -> signature. Remove one to simulate a missing method.
  std::map<std::string, std::string> methods;
  bool rewardedVideo = true;
  /// The desktop and the browser have no videos: their extra-moves offer promises none.
  bool hasVideo = false;
  /// Extra action on a call (the desktop host quits on "closeApp").
  std::function<void(const std::string&)> onCall;

 private:
  std::vector<std::string> calls_;
};

/// Installs the host (a RecordingHost until a platform installs another).
void setHost(std::unique_ptr<Host> h);
Host* current();
/// The current host as a recorder, or null.
RecordingHost* recorder();

/// Calls a "()V" method; skipped when the lookup fails.
void callStaticVoidMethod(const std::string& method);
/// Calls a "()Z" method; false when the lookup fails.
bool callStaticBooleanMethod(const std::string& method);

}  // namespace host
