// The 19 parameter lists of the dialog: item texts (UTF-8), the value each item stores, and the
// two mappings between a parameter's value and its list's text. No toolkit types here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ParameterListItem {
    std::string text;
    uint32_t value;
};

struct ParameterList {
    int control_id;
    uint32_t *parameter;
    std::vector<ParameterListItem> items; // in list order, top to bottom
};

// The lists in file order, which is the order the start-up gives them their texts.
const std::vector<ParameterList> &parameter_lists();

// The list of one control id, or nullptr.
const ParameterList *parameter_list(int control_id);

// The text of the item whose value equals the parameter; empty when no item has that value.
std::string text_for_value(const ParameterList &list);

// Sets the parameter from every item whose text equals `text`; a text that matches no item
// leaves the parameter as it was.
void apply_text(const ParameterList &list, const std::string &text);
