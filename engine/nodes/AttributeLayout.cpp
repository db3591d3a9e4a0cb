#include "AttributeLayout.h"

#include "nodes/IdNameRegistry.h"

namespace
{
const char* attributeLayoutNameOf(const AttributeInfo& info)
{
    return IdNameRegistry::instance().attributeName(info.id);
}
} // namespace

AttributeLayout::AttributeLayout(const AttributeInfoSet* owner, std::vector<const AttributeInfo*> validInfos,
                                 bool differs)
    : VersionLayout(owner, std::move(validInfos), differs, &attributeLayoutNameOf)
{
}

AttributeLayout::~AttributeLayout() = default;

const std::vector<AttributeValue>& AttributeLayout::defaultsMadeOnce() const
{
    std::call_once(defaultsMade, [this] {
        auto made = std::make_unique<std::vector<AttributeValue>>();
        made->reserve(count());
        for (uint32_t i = 0; i < count(); ++i)
            made->emplace_back(info(i));
        defaults = std::move(made);
        madeDefaults.store(defaults.get(), std::memory_order_release);
    });
    return *defaults;
}
