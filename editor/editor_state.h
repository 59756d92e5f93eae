#pragma once
// What the account editor keeps for the whole process.

#include <cstdint>
#include <string>

// 0 when the editor adds a record, 1 when it changes one. Set by the two ways of opening it.
extern std::int32_t EditorMode;
// The r_id text of the record the editor changes, taken from the list's hidden id column.
extern std::string EditingRecordId;

// Releases EditingRecordId at the end of the process.
void ReleaseEditorTexts();
