#pragma once
// LazySingleton<T>: the base of plain (non-component) classes of which the process keeps
// exactly one, made on first use:
//
//   class InlineImageFactory : public LazySingleton<InlineImageFactory> { ... };
//   InlineImageFactory::Instance().Make(...);
//
// T needs a public parameterless constructor. The instance lives for the rest of the
// process and is never destroyed, so it stays usable while other static objects are torn
// down at exit. Creation is thread-safe (a function-local static); T's own members are not,
// which is why the instances are meant for the main thread. If T's constructor throws, the
// next Instance() tries again.
namespace AppFramework {

template <class T>
class LazySingleton {
 public:
  static T& Instance() {
    static T* const instance = new T();
    return *instance;
  }

 protected:
  LazySingleton() = default;
  ~LazySingleton() = default;
};

}  // namespace AppFramework
