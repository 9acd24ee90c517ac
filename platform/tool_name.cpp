/*
 * Holds the name in a pointer that SetToolName swaps without copying.
 */
#include "platform/tool_name.hpp"

namespace km7 {
namespace {

const char* toolName = "km7";

}  // namespace

void SetToolName(const char* name) { toolName = name; }

const char* ToolName() { return toolName; }

}  // namespace km7
