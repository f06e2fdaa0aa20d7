#pragma once
// Events: ordered lists of callbacks with a fixed argument list.
//
// - Subscribe appends an entry.
// - Unsubscribe removes the most recently added equal entry (same receiver and
//   same operation) and does nothing when there is none.
// - Raise calls the entries in subscription order with the list as it stood when
//   raising began; changes made by a callback only affect later raisings.
//
// A Delegate is one entry: a callable plus its identity, the receiver pointer and
// the operation (a member function pointer, a free function pointer, or the type
// of a callable). The list is copy-on-write, so raising never allocates.
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Delegate {
 public:
  // A member function of a receiver.
  template <class T>
  Delegate(T* receiver, void (T::*method)(Args...))
      : key_(MakeKey(receiver, method)), call_([receiver, method](Args... args) { (receiver->*method)(args...); }) {}
  // A free or static function.
  Delegate(void (*function)(Args...))  // NOLINT(google-explicit-constructor)
      : key_(MakeKey(nullptr, function)), call_(function) {}
  // Any callable owned by `receiver`. Its type is the operation, so one lambda
  // expression subscribed twice for the same receiver gives equal entries.
  template <class F>
  requires(std::is_invocable_v<F&, Args...> && !std::is_pointer_v<std::decay_t<F>>)
      Delegate(const void* receiver, F callable)
      : key_{receiver, typeid(F), {}}, call_(std::move(callable)) {}

  void operator()(Args... args) const { call_(args...); }
  friend bool operator==(const Delegate& a, const Delegate& b) { return a.key_ == b.key_; }

 private:
  struct Key {
    const void* receiver;
    std::type_index kind;
    std::array<unsigned char, 2 * sizeof(void*)> code;
    bool operator==(const Key&) const = default;
  };

  template <class Pointer>
  static Key MakeKey(const void* receiver, Pointer pointer) {
    static_assert(sizeof(Pointer) <= 2 * sizeof(void*));
    Key key{receiver, typeid(Pointer), {}};
    std::memcpy(key.code.data(), &pointer, sizeof(Pointer));
    return key;
  }

  Key key_;
  std::function<void(Args...)> call_;
};

template <class... Args>
class Event {
 public:
  using Entry = Delegate<Args...>;

  void Subscribe(Entry entry) { Writable().push_back(std::move(entry)); }
  void Unsubscribe(const Entry& entry) {
    if (!entries_) return;
    for (auto it = entries_->rbegin(); it != entries_->rend(); ++it) {
      if (*it == entry) {
        const auto index = std::distance(it, entries_->rend()) - 1;
        List& list = Writable();
        list.erase(list.begin() + index);
        return;
      }
    }
  }

  template <class T>
  void Subscribe(T* receiver, void (T::*method)(Args...)) {
    Subscribe(Entry(receiver, method));
  }
  template <class T>
  void Unsubscribe(T* receiver, void (T::*method)(Args...)) {
    Unsubscribe(Entry(receiver, method));
  }
  template <class F>
  void Subscribe(const void* receiver, F callable) {
    Subscribe(Entry(receiver, std::move(callable)));
  }
  template <class F>
  void Unsubscribe(const void* receiver, F callable) {
    Unsubscribe(Entry(receiver, std::move(callable)));
  }

  void Raise(Args... args) const {
    if (!entries_) return;
    const std::shared_ptr<const List> snapshot = entries_;  // keeps the list alive during the raise
    for (const Entry& entry : *snapshot) entry(args...);
  }

  [[nodiscard]] std::size_t Count() const { return entries_ ? entries_->size() : 0; }
  [[nodiscard]] bool Empty() const { return Count() == 0; }
  void Clear() { entries_.reset(); }

 private:
  using List = std::vector<Entry>;

  // Copy the list first when a raise still holds it.
  List& Writable() {
    if (!entries_) {
      entries_ = std::make_shared<List>();
    } else if (entries_.use_count() > 1) {
      entries_ = std::make_shared<List>(*entries_);
    }
    return *entries_;
  }

  std::shared_ptr<List> entries_;
};

}  // namespace engine
