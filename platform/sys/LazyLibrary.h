#pragma once
// A system library loaded at its first use rather than at start-up (with the libraries it
// needs), and its functions bound by name.
#include <dlfcn.h>

#include <type_traits>

namespace plat {

class LazyLibrary {
public:
    // Loads the library of that name (its soname); Ok() tells whether it loaded.
    explicit LazyLibrary(const char* soname) : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;
    // Kept loaded to the end of the process: what it made may outlive the caller.
    ~LazyLibrary() = default;

    // Binds a function pointer to the library's function of that name; false (and every
    // later Ok() false) when the library or the function is missing.
    template <class Function>
    bool Bind(Function*& function, const char* name) {
        static_assert(std::is_function_v<Function>);
        function = m_handle ? reinterpret_cast<Function*>(dlsym(m_handle, name)) : nullptr;
        if (!function) m_handle = nullptr;
        return function != nullptr;
    }
    bool Ok() const { return m_handle != nullptr; }

private:
    void* m_handle;
};

}  // namespace plat
