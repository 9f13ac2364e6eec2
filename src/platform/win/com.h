#pragma once
// The little COM the window needs, without WRL (mingw-w64 has none): an owning pointer and
// event handlers made from lambdas. WebView2 calls every handler on the window's thread.
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <objbase.h>

#include <atomic>
#include <functional>
#include <utility>

namespace kovra::platform::win {

// Holds one reference; releases it when it goes.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    reset();
    ptr_ = std::exchange(other.ptr_, nullptr);
    return *this;
  }
  ~Ref() { reset(); }

  void reset() {
    if (ptr_) std::exchange(ptr_, nullptr)->Release();
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For out parameters: whatever was held is released first.
  T** put() {
    reset();
    return &ptr_;
  }
  // Another interface of the same object, or an empty Ref.
  template <class U>
  Ref<U> as(REFIID iid) const {
    Ref<U> out;
    if (ptr_) ptr_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* ptr_ = nullptr;
};

// QueryInterface of an object that is one interface besides IUnknown: `self` for IUnknown and
// `iid`, with a reference added; nothing for anything else.
template <class Interface>
HRESULT query_one(Interface* self, REFIID iid, REFIID wanted, void** out) {
  if (out == nullptr) return E_POINTER;
  if (!IsEqualIID(wanted, IID_IUnknown) && !IsEqualIID(wanted, iid)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = self;
  self->AddRef();
  return S_OK;
}

template <class Interface, class Method = decltype(&Interface::Invoke)>
class Handler;

// A handler interface (one Invoke) answered by a function; counted like any COM object.
template <class Interface, class... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;
  Handler(REFIID iid, Function function) : iid_(iid), function_(std::move(function)) {}
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return query_one<Interface>(this, iid_, riid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    // An exception must not cross into the web view's code.
    try {
      return function_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  ~Handler() = default;
  IID iid_;
  Function function_;
  std::atomic<ULONG> refs_{1};
};

// A new handler holding one reference, which the Ref releases once the call that takes it returns
// (the web view keeps its own).
template <class Interface, class F>
Ref<Interface> make_handler(REFIID iid, F&& function) {
  Ref<Interface> out;
  *out.put() = new Handler<Interface>(iid, std::forward<F>(function));
  return out;
}

}  // namespace kovra::platform::win
