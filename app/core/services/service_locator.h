#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zarn {

class ServiceNotRegistered : public std::logic_error {
public:
    explicit ServiceNotRegistered(const std::string& typeName)
        : std::logic_error("Service not registered: " + typeName)
    {
    }
};

// What the registry does with an object it owns when it goes at the process's exit.
enum class AtExit {
    Destroy,  // in the reverse order of the objects' creation
    Keep,     // never: it holds Qt objects that must not go after the application object
};

// The process-wide registry of single service instances, keyed by type, and their owner. An eager
// entry (`add`) takes the object made by the start-up step that registers it; a lazy entry builds its
// object on the first lookup. A lookup of a type nobody registered throws: it never makes an object.
// Lookups may come from any thread (the built-in servers' threads log).
class ServiceLocator {
public:
    ServiceLocator() = default;
    ServiceLocator(const ServiceLocator&) = delete;
    ServiceLocator& operator=(const ServiceLocator&) = delete;
    ~ServiceLocator();

    template <typename T>
    T& add(std::unique_ptr<T> object, AtExit atExit = AtExit::Destroy)
    {
        T* raw = object.get();
        Entry entry;
        entry.object = raw;
        entry.destroy = [](void* p) { delete static_cast<T*>(p); };
        entry.atExit = atExit;
        object.release();
        add(typeid(T), std::move(entry));
        return *raw;
    }

    template <typename T>
    void registerLazy(std::function<std::unique_ptr<T>()> factory, AtExit atExit = AtExit::Destroy)
    {
        Entry entry;
        entry.factory = [factory = std::move(factory)]() -> void* { return factory().release(); };
        entry.destroy = [](void* p) { delete static_cast<T*>(p); };
        entry.atExit = atExit;
        add(typeid(T), std::move(entry));
    }

    // An object its caller owns and keeps alive longer than any lookup: a test's fake. The
    // application's own services are owned by the registry (add, registerLazy).
    template <typename T>
    void registerInstance(T& instance)
    {
        Entry entry;
        entry.object = &instance;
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
        std::lock_guard lock(m_mutex);
        return m_entries.contains(std::type_index(typeid(T)));
    }

    // Whether an entry's object exists yet.
    template <typename T>
    bool isBuilt() const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.object;
    }

private:
    struct Entry {
        void* object = nullptr;
        std::function<void*()> factory;
        void (*destroy)(void*) = nullptr;  // null for an object the registry does not own
        AtExit atExit = AtExit::Destroy;
    };

    void add(const std::type_info& type, Entry entry);
    void* lookup(const std::type_info& type);

    // Recursive: a lazy entry's factory looks up the services it is built on.
    mutable std::recursive_mutex m_mutex;
    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_creationOrder;
};

// The process's registry. It starts with lazy entries for core's services (environment, logger, error
// capture, preferences, secure store, settings, updates, cache, HTTP client, analytics, MCP
// connections, add-on registry, platform speech): anything may need them before start-up reaches
// their steps (the logger above all, in tests too). Start-up initialises them in its order and
// registers the features' services.
ServiceLocator& serviceLocator();

// A readable name for a type, for error texts.
std::string demangledTypeName(const std::type_info& type);

}  // namespace zarn
