// Intrusive reference counting. Objects start with one reference owned by
// whoever created them; Ptr<T> shares ownership. create() factories hand out a
// Ptr and return an empty one when initialisation fails.
#pragma once

#include <cstdint>
#include <utility>

namespace glen {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() { ++refs_; }
    void release() {
        if (--refs_ == 0) delete this;
    }
    uint32_t referenceCount() const { return refs_; }

private:
    uint32_t refs_ = 1;
};

// Shared-ownership pointer for Ref-derived objects. Adopting a raw pointer with
// Ptr<T>::adopt takes over the creator's reference; constructing from a raw
// pointer adds one, and is spelled out (Ptr<T>(p)) so that taking a share is
// never an accident. The raw pointer comes back only through get().
template <typename T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    explicit Ptr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    Ptr(const Ptr& o) : Ptr(o.p_) {}
    Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <typename U>
    Ptr(const Ptr<U>& o) : Ptr(static_cast<T*>(o.get())) {}
    template <typename U>
    Ptr(Ptr<U>&& o) noexcept : p_(static_cast<T*>(o.detach())) {}
    ~Ptr() { reset(); }

    Ptr& operator=(Ptr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    static Ptr adopt(T* p) {
        Ptr r;
        r.p_ = p;
        return r;
    }

    void reset() {
        if (p_) std::exchange(p_, nullptr)->release();
    }
    T* detach() { return std::exchange(p_, nullptr); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    template <typename U>
    bool operator==(const Ptr<U>& o) const {
        return p_ == o.get();
    }
    bool operator==(const T* p) const { return p_ == p; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Allocates T with its constructor's arguments and hands out the only reference.
template <typename T, typename... Args>
Ptr<T> makePtr(Args&&... args) {
    return Ptr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Allocates T, runs its init(args...) and hands it out, or none when init fails.
// Classes with protected constructors befriend this function.
template <typename T, typename... Args>
Ptr<T> makeRef(Args&&... args) {
    auto obj = Ptr<T>::adopt(new T());
    if (!obj->init(std::forward<Args>(args)...)) return {};
    return obj;
}

} // namespace glen
