/*
 * Holds the editor's process-wide mode and edited record id.
 */
#include "editor/editor_state.h"

std::int32_t EditorMode = 0;
std::string EditingRecordId;

void ReleaseEditorTexts() { std::string().swap(EditingRecordId); }
