"""Threads for the tasks of a Dask cluster: the cores of a worker's machine
shared among the Dask threads of every worker on it."""
from typing import Dict, Optional

from ._names import thread_count


def cores() -> int:
    """The cores this process may run on (libkzrv's count, affinity aware)."""
    return max(1, thread_count(0))


def host_slots() -> Dict[str, int]:
    """Dask threads per host of the cluster of the current client ({} when
    there is none): how many tasks may run at once on each machine."""
    try:
        from distributed import default_client
        client = default_client()
    except (ImportError, ValueError):
        return {}
    slots: Dict[str, int] = {}
    for worker in client.scheduler_info().get("workers", {}).values():
        slots[worker["host"]] = slots.get(worker["host"], 0) + worker["nthreads"]
    return slots


def task_threads(requested: Optional[int], slots_by_host: Dict[str, int]) -> int:
    """The threads one task gives the batch, on the machine it runs on:
    `requested` (never more than libkzrv would use), else the machine's
    cores over the Dask threads on it, at least 1."""
    if requested is not None:
        return max(1, thread_count(requested))
    slots: Optional[int] = None
    try:
        from distributed import get_worker
        from distributed.comm import get_address_host
        worker = get_worker()
        state = getattr(worker, "state", worker)
        slots = slots_by_host.get(get_address_host(worker.address), state.nthreads)
    except (ImportError, ValueError):
        pass
    if slots is None:
        # the local schedulers: a pool of num_workers (default: one per core)
        import dask
        slots = dask.config.get("num_workers", None) or cores()
    return max(1, cores() // max(1, slots))
