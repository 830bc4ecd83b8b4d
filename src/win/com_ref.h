#pragma once
// RAII for COM: the calling thread's apartment, and one interface reference.
#include <objbase.h>
#include <windows.h>

#include <utility>

namespace corvix::win {

// Joins the calling thread to a single-threaded apartment for the scope. A thread already in an
// apartment of another kind can still use COM there; only a successful call is balanced.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// Owns one reference to a COM interface; Release once.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() { reset(); }

  Interface* get() const { return interface_; }
  Interface* operator->() const { return interface_; }
  void** out() {
    reset();
    return reinterpret_cast<void**>(&interface_);
  }
  void reset() {
    if (interface_) interface_->Release();
    interface_ = nullptr;
  }
  explicit operator bool() const { return interface_ != nullptr; }

 private:
  Interface* interface_ = nullptr;
};

}  // namespace corvix::win
