"""The words the library takes and gives, as types: a method, a solve's
status, how a branch ends and how it was found.  Each alias lists the
library's names (kzrv_method_name, kzrv_status_name, ...); the package's
tests compare them with what the loaded library answers, so the two
cannot drift apart."""
from typing import Literal

#: How x* is computed: the batch solver's bits, or the refined bivariate
#: method with a Newton step on dr/dx.
Method = Literal["legacy", "refined"]

#: What a solve says of its x* (the status field of Solution and Equilibria).
Status = Literal["root", "end", "jump", "invalid", "flat", "undefined", "unverified"]

#: How a branch ends (the status column of the branch table).
BranchStatus = Literal["complete", "reached_start", "fold", "closed", "left_valid_region",
                       "left_unit_interval", "budget", "fold_unresolved", "stalled"]
#: Which scan found a branch.
BranchOrigin = Literal["start_scan", "interior_scan", "end_scan"]

#: What a certified item holds (CertifiedItems' kind).
ItemKind = Literal["simple", "at_zero", "jump", "unresolved", "timed_out"]
