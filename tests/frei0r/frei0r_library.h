// A frei0r module loaded as a host loads it (dlopen, the f0r_* functions
// looked up), for the tests that call it in-process.
#pragma once

extern "C" {
#include <frei0r.h>
}

#include <dlfcn.h>

#include <string>

namespace frei0rtest {

// open() must return true before any other member is used, since the pointers are null until then.
// Nothing here closes the handle, so the struct can be copied and the copies share one loaded
// module.
struct Frei0rLibrary {
    void* handle = nullptr;
    int (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*pluginInfo)(f0r_plugin_info_t*) = nullptr;
    void (*paramInfo)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*setValue)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*getValue)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*) = nullptr;

    bool open(const std::string& path, std::string& error) {
        // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, rather than
        // at a later call. RTLD_LOCAL keeps the module's symbols out of the lookups of libraries
        // loaded after it.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = dlerror();
            return false;
        }
        find(init, "f0r_init");
        find(deinit, "f0r_deinit");
        find(pluginInfo, "f0r_get_plugin_info");
        find(paramInfo, "f0r_get_param_info");
        find(construct, "f0r_construct");
        find(destruct, "f0r_destruct");
        find(setValue, "f0r_set_param_value");
        find(getValue, "f0r_get_param_value");
        find(update, "f0r_update");
        if (!init || !deinit || !pluginInfo || !paramInfo || !construct || !destruct || !setValue || !getValue ||
            !update) {
            error = "a frei0r function is missing";
            return false;
        }
        return true;
    }

    // The index of the parameter named `name`, or -1.
    int param(const std::string& name) const {
        // Asks the module afresh on each call and returns the first match. The null check comes
        // first because a std::string must not be compared with a null pointer.
        f0r_plugin_info_t info{};
        pluginInfo(&info);
        for (int i = 0; i < info.num_params; ++i) {
            f0r_param_info_t p{};
            paramInfo(&p, i);
            if (p.name && name == p.name) return i;
        }
        return -1;
    }

    void setDouble(f0r_instance_t instance, const std::string& name, double value) const {
        // frei0r takes every value by address. An unknown name is not caught here: it reaches the
        // module as index -1.
        setValue(instance, &value, param(name));
    }
    void setText(f0r_instance_t instance, const std::string& name, const char* text) const {
        // A string parameter is passed as the address of a char pointer, hence the local variable.
        f0r_param_string value = const_cast<char*>(text);
        setValue(instance, &value, param(name));
    }

private:
    template <typename F>
    void find(F& f, const char* name) {
        // F is deduced from the member passed in, so the member's declaration sets the signature.
        // A missing symbol leaves null, which open() checks for.
        f = reinterpret_cast<F>(dlsym(handle, name));
    }
};

}  // namespace frei0rtest
