/*
 * Makes both runs fail at once with an exception naming the run.
 */
#include "platform/exception.h"
#include "workflow/runs.h"

void RunAuthorize() { throw Exception("aut: not available in this build"); }
void RunQuery() { throw Exception("cmp: not available in this build"); }
