/*
 * Maps a control name back to its field.
 */
#include "sheet/fields.h"

namespace kelvora {

std::optional<Field> FieldByName(std::string_view name) {
  for (const FieldInfo& info : kFields) {
    // The match is exact: "txtcost" finds nothing.
    if (info.name == name) return info.field;
  }
  return std::nullopt;
}

}  // namespace kelvora
