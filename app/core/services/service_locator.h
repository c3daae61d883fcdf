#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace zarn {

class ServiceNotRegistered : public std::logic_error {
public:
    explicit ServiceNotRegistered(const std::string& typeName)
        : std::logic_error("Service not registered: " + typeName)
    {
    }
};

// The process-wide registry of single service instances, keyed by type. An instance entry returns the
// object it was given (not owned: the class accessors own the core services); a lazy entry builds its
// object on the first lookup and keeps it for the life of the process.
class ServiceLocator {
public:
    template <typename T>
    void registerInstance(T& instance)
    {
        Entry entry;
        entry.instance = &instance;
        add(typeid(T), std::move(entry));
    }

    template <typename T>
    void registerLazy(std::function<std::unique_ptr<T>()> factory)
    {
        Entry entry;
        entry.factory = [factory = std::move(factory)]() -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory());
        };
        add(typeid(T), std::move(entry));
    }

    template <typename T>
    T& get()
    {
        return *static_cast<T*>(lookup(typeid(T)));
    }

    template <typename T>
    bool isRegistered() const
    {
        return m_entries.contains(std::type_index(typeid(T)));
    }

    // Whether a lazy entry's object exists yet.
    template <typename T>
    bool isBuilt() const
    {
        const auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && (it->second.instance || it->second.owned);
    }

private:
    struct Entry {
        void* instance = nullptr;
        std::shared_ptr<void> owned;
        std::function<std::shared_ptr<void>()> factory;
    };

    void add(const std::type_info& type, Entry entry);
    void* lookup(const std::type_info& type);

    std::unordered_map<std::type_index, Entry> m_entries;
};

ServiceLocator& serviceLocator();

// A readable name for a type, for error texts.
std::string demangledTypeName(const std::type_info& type);

}  // namespace zarn
