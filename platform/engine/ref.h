// Intrusive reference counting for engine objects.
//
// An object starts with a count of 0; the first RefPtr that points at it takes ownership and the
// last one to let go deletes it. Parents hold their children through RefPtr, so a node that is in
// the tree lives as long as its parent keeps it. There is no autorelease pool: an object made with
// `new` and never held by a RefPtr must be deleted by whoever made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace eng {

/// Base of every counted engine object. Not copyable; single-threaded (main thread only).
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref() = default;

  /// Adds one owner.
  void retain() { ++refCount_; }
  /// Drops one owner; deletes the object when none is left. While the destructor runs the
  /// count is parked far above zero, so handles made and dropped inside it (a parent cleaning
  /// up its children) never delete the object a second time.
  void release() {
    if (--refCount_ <= 0) {
      refCount_ = kDestroying;
      delete this;
    }
  }
  /// Current number of owners (0 for a fresh object nobody holds yet).
  int getReferenceCount() const { return refCount_; }

 private:
  static constexpr int kDestroying = 1 << 28;
  int refCount_ = 0;
};

/// Owning handle to a Ref-derived object. Converts implicitly to T* for calls into the engine.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  RefPtr(T* p) : p_(p) {
    if (p_) p_->retain();
  }
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  template <class U>
  RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.get())) {}
  ~RefPtr() {
    if (p_) p_->release();
  }
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  operator T*() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { RefPtr().swap(*this); }
  void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

 private:
  T* p_ = nullptr;
};

/// Makes a new counted object and hands back its first owner.
template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace eng
