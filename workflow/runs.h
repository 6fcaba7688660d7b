// The two runs that talk to AFIP: "aut" authorises the selected vouchers,
// "cmp" looks up vouchers authorised earlier and records their CAE.
#ifndef VANDREL_WORKFLOW_RUNS_H_
#define VANDREL_WORKFLOW_RUNS_H_

void RunAuthorize();
void RunQuery();

#endif  // VANDREL_WORKFLOW_RUNS_H_
