"""The Dask client the examples run on: a running scheduler named by
--scheduler, or else a local cluster of two worker processes.

The examples import it from beside them (a script's own folder is first on
sys.path); only the process that starts them needs it, not the workers.
"""

from dask.distributed import Client


def add_scheduler_option(parser):
    """Adds --scheduler to an argparse parser."""
    parser.add_argument(
        "--scheduler",
        help="address of a running scheduler (default: a "
        "local cluster of two worker processes)",
    )


def connect(scheduler=None):
    """A client of the scheduler at `scheduler`, or of a new local cluster
    of two single-threaded worker processes, which closes with the client."""
    if scheduler:
        return Client(scheduler)
    return Client(
        n_workers=2,
        threads_per_worker=1,
        processes=True,
        dashboard_address=None,
    )
