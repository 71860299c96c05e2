// Item texts and values of the 19 parameter lists, made from the parameter table. Every text is a
// prefix ending in a colon and three spaces, the number, and a suffix; the background list stores
// its item position instead and shows the mode's own text.
#include "parameter_lists.h"

#include "parameters.h"

namespace {

std::string item_text(const ParameterSlot &slot, uint32_t value)
{
    const std::string n = std::to_string(value);
    switch (slot.text) {
    case ListText::Square:
        return std::string(slot.prefix) + ":   " + n + "x" + n + slot.suffix;
    case ListText::BackgroundMode: {
        const BackgroundMode &mode = background_modes[value - 1];
        const std::string amount = std::to_string(mode.amount);
        return mode.replace ? std::string(replacement_prefix) + ":   " + amount + replacement_suffix
                            : std::string(adaptation_prefix) + ":   " + amount + adaptation_suffix;
    }
    default:
        return std::string(slot.prefix) + ":   " + n + slot.suffix;
    }
}

// One list per setting that has one, in file order.
std::vector<ParameterList> build_lists()
{
    std::vector<ParameterList> lists;
    for (const ParameterSlot &slot : parameter_slots) {
        if (slot.text == ListText::None)
            continue;
        ParameterList list{slot.control_id, slot.value, {}};
        for (uint32_t v : slot.allowed)
            list.items.push_back({item_text(slot, v), v});
        lists.push_back(list);
    }
    return lists;
}

} // namespace

const std::vector<ParameterList> &parameter_lists()
{
    static const std::vector<ParameterList> lists = build_lists();
    return lists;
}

const ParameterList *parameter_list(int control_id)
{
    for (const ParameterList &list : parameter_lists())
        if (list.control_id == control_id)
            return &list;
    return nullptr;
}

std::string text_for_value(const ParameterList &list)
{
    std::string text;
    for (const ParameterListItem &item : list.items)
        if (*list.parameter == item.value)
            text = item.text;
    return text;
}

void apply_text(const ParameterList &list, const std::string &text)
{
    for (const ParameterListItem &item : list.items)
        if (text == item.text)
            *list.parameter = item.value;
}
