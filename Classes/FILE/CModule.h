// Parts of the engine built as libraries of their own, loaded the first time a feature needs them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// One loadable module and the one function the engine calls in it (an `extern "C"` factory).
// The module is looked for in each folder in turn and loaded at the first Resolve, with every
// symbol bound then and none shared with other modules (RTLD_NOW | RTLD_LOCAL). It is never
// unloaded: objects it made may live until the process ends. A module that failed is not tried
// again. Used from the engine's thread only.
class CModule final {
public:
    // Where modules are looked for: the running executable's folder, then the build's module
    // folder (only for programs of the build itself, run from its subfolders), then the
    // installed one (beside the executable's install folder, then where it was configured to go).
    static std::vector<std::string> DefaultFolders();

    CModule(std::string fileName, std::string function, std::vector<std::string> folders = DefaultFolders());
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    // The function's address; null when the module or the function cannot be found.
    void* Resolve();
    template <typename Function>
    Function* ResolveAs()
    {
        return reinterpret_cast<Function*>(Resolve());
    }

    // A new object from a module whose function is a factory `void(std::unique_ptr<Product>*)`.
    // Null when the module cannot be loaded; `failure` then says why, the first time only.
    template <typename Product>
    std::unique_ptr<Product> Create(std::string& failure)
    {
        using Factory = void(std::unique_ptr<Product>*);
        std::unique_ptr<Product> product;
        if (Factory* create = ResolveAs<Factory>())
            create(&product);
        else
            failure = TakeFailure();
        return product;
    }

    // Why Resolve failed ("FILE cannot be loaded: REASON"), the first time it is asked after a
    // failure; empty otherwise, so a caller that logs it logs it once.
    std::string TakeFailure();
    const std::string& GetFileName() const { return m_fileName; }
    // The file the module was loaded from; empty until it is.
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_fileName;
    std::string m_function;
    std::vector<std::string> m_folders;
    bool m_tried = false;
    void* m_address = nullptr;
    std::string m_path;
    std::string m_failure;  // until taken
};

}  // namespace velmora
