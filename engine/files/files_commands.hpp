// Controllers of the data-management commands: SORT, DELETE, RENAME, COPY,
// DEMONSTRATION and CONVERT, and the unformatted-file converter.
#pragma once

namespace vk {

void SORTD();   // SORT (35)
void DELETX();  // DELETE (25)
void RENAMX();  // RENAME (31)
void COPY();    // COPY (42)
void DEMONS();  // DEMONSTRATION (66)
void CONVER();  // CONVERT (93)
// Rewrites the segmented unformatted file on unit 87 as one record of
// unit 88 per logical record (machine-dependent operation 3).
void BINCNV();

}  // namespace vk
