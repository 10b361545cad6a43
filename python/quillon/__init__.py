"""The ZT7410 / ZT7410C timer-chip evaluation kit from Python.

A kit is one object, used as a context manager::

    import quillon

    with quillon.Kit(driver="sim") as kit:
        config = kit.program(counter="1K", mode="monostable")
        print(config.counter, config.mode, hex(config.raw))

See docs/python.md for a bench script in pytest style.
"""

from ._quillon import (
    ArgumentError,
    Comparison,
    Config,
    Defaults,
    Error,
    FieldComparison,
    Kit,
    KitInfo,
    KitRecord,
    KitUnreachable,
    LinkError,
    Message,
    NoTrimCapacitor,
    Result,
    Settings,
    SettingsError,
    SimState,
    Trim,
    VerifyError,
    __version__,
    list_kits,
    load_defaults,
    run_all,
)

__all__ = [
    "ArgumentError",
    "Comparison",
    "Config",
    "Defaults",
    "Error",
    "FieldComparison",
    "Kit",
    "KitInfo",
    "KitRecord",
    "KitUnreachable",
    "LinkError",
    "Message",
    "NoTrimCapacitor",
    "Result",
    "Settings",
    "SettingsError",
    "SimState",
    "Trim",
    "VerifyError",
    "__version__",
    "list_kits",
    "load_defaults",
    "run_all",
]
