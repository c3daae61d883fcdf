#include "service_locator.h"

#include <cxxabi.h>
#include <cstdlib>

namespace zarn {

std::string demangledTypeName(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

void ServiceLocator::add(const std::type_info& type, Entry entry)
{
    const auto [it, inserted] = m_entries.emplace(std::type_index(type), std::move(entry));
    if (!inserted)
        throw std::logic_error("Service already registered: " + demangledTypeName(type));
}

void* ServiceLocator::lookup(const std::type_info& type)
{
    const auto it = m_entries.find(std::type_index(type));
    if (it == m_entries.end())
        throw ServiceNotRegistered(demangledTypeName(type));
    Entry& entry = it->second;
    if (entry.instance)
        return entry.instance;
    if (!entry.owned)
        entry.owned = entry.factory();
    return entry.owned.get();
}

ServiceLocator& serviceLocator()
{
    static ServiceLocator locator;
    return locator;
}

}  // namespace zarn
