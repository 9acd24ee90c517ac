// The name that the process's own messages on standard error start with: "km7", unless the
// tool's entry sets its own (km7-sim).
#pragma once

namespace km7 {

// `name` must outlive the process's messages (a string literal).
void SetToolName(const char* name);
const char* ToolName();

}  // namespace km7
