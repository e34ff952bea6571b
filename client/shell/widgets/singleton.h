// One shared, lazily created instance of a window class. The instance is
// never deleted: it lives until the process ends, so every caller can keep
// using the pointer it got.
#pragma once

template <typename T>
class Singleton
{
public:
    static T* Instance()
    {
        if (!s_instance)
            s_instance = new T();
        return s_instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static inline T* s_instance = nullptr;
};
