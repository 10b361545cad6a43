"""The ZT7410 / ZT7410C timer-chip evaluation kit from Python."""

import os
import threading
from types import TracebackType
from typing import Any, Callable, Iterable, Literal, Mapping, Optional, Type, Union

__version__: str

# A driver by its name in the driver table, as quillonctl --help lists them.
_Driver = str
_Counter = Literal["1", "10", "100", "1K", "10K", "100K", "1M"]
_Mode = Literal["astable", "monostable"]
_Power = Literal["micro", "low"]
_Trip = Literal["standard", "low"]
_Level = Literal[0, 1]
# A path as the file system's bytes: a str as os.fsencode makes bytes of it, or bytes.
_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
# A simulated kit's keys: part, config, trim, fail_write, fail_pin_read, stuck, flicker.
_SimKeys = Mapping[str, Union[int, str]]
_SimKits = Union[str, Iterable[str], Mapping[str, _SimKeys]]

class Error(Exception):
    """Every error of the quillon module."""

    messages: list[Message]

class KitUnreachable(Error):
    """The kit could not be reached: no driver library, no kit, no permission, a refused
    bus call (with strict=True) or a chip whose answer never settled."""

class LinkError(KitUnreachable):
    """A write to the kit failed (unplugged): the link is gone, and every later step fails too."""

class ArgumentError(Error, ValueError):
    """An argument the kit cannot take (also a ValueError)."""

class SettingsError(ArgumentError):
    """A settings file that cannot be read, is not valid, or cannot be written."""

class VerifyError(Error):
    """What was read back after programming differs from what was programmed, or
    verify() found the chip different."""

    programmed: Optional[int]
    read_back: Union[Config, Trim, None]
    # verify() and verify_from(): what was compared; None for a step that wrote.
    comparison: Optional[Comparison]

class NoTrimCapacitor(Error):
    """A trim step on a ZT7410, which has no trim capacitor (only a ZT7410C has)."""

class Message:
    """A message of a step, as the panel would show it."""

    @property
    def text(self) -> str: ...
    @property
    def detail(self) -> str: ...
    @property
    def count(self) -> int: ...

class Result:
    """What a step gives besides its value."""

    @property
    def messages(self) -> list[Message]: ...
    @property
    def refused_calls(self) -> int: ...
    @property
    def ok(self) -> bool: ...

class Config(Result):
    """The configuration register, decoded."""

    @property
    def part(self) -> Literal["ZT7410", "ZT7410C"]: ...
    @property
    def counter(self) -> Literal["1", "10", "100", "1K", "10K", "100K", "1M", "none"]: ...
    @property
    def mode(self) -> _Mode: ...
    @property
    def power(self) -> _Power: ...
    @property
    def trip(self) -> _Trip: ...
    @property
    def raw(self) -> int: ...
    @property
    def config(self) -> int: ...
    @property
    def reads(self) -> int: ...
    @property
    def programmed(self) -> Optional[int]: ...
    @property
    def has_trim_capacitor(self) -> bool: ...

class Trim(Result):
    """The trim register."""

    @property
    def value(self) -> int: ...
    @property
    def code(self) -> int: ...
    @property
    def programmed(self) -> Optional[int]: ...
    def __int__(self) -> int: ...

class Settings(Result):
    """A chip's settings, as a settings file holds them."""

    @property
    def path(self) -> str:
        """The settings file, as os.fsdecode gives its name."""
    @property
    def config(self) -> Config: ...
    @property
    def trim(self) -> Optional[int]: ...
    @property
    def trim_skipped(self) -> bool: ...

class FieldComparison:
    """One field verify() compared."""

    @property
    def field(self) -> Literal["part", "counter", "mode", "power", "trip", "bit6", "trim"]: ...
    @property
    def chip(self) -> str:
        """What the chip holds, as a settings file writes it ('1K', '-12')."""
    @property
    def wanted(self) -> str: ...
    @property
    def differs(self) -> bool: ...

class Comparison(Result):
    """What verify() or verify_from() compared with the chip."""

    @property
    def fields(self) -> list[FieldComparison]: ...
    @property
    def differing(self) -> list[FieldComparison]: ...
    @property
    def verified(self) -> bool: ...
    @property
    def config(self) -> Config:
        """The configuration the chip holds."""
    @property
    def trim(self) -> Optional[int]: ...
    @property
    def trim_skipped(self) -> bool: ...
    @property
    def settings_file(self) -> Optional[str]: ...

class KitInfo:
    """A kit a driver can reach, as list_kits() finds it."""

    @property
    def index(self) -> int: ...
    @property
    def serial(self) -> str: ...
    @property
    def usb_path(self) -> str:
        """Where it is plugged in ('1-4.2', a D2XX location id '0x2114'); empty when the driver cannot tell."""
    @property
    def description(self) -> str: ...
    @property
    def driver(self) -> str: ...
    @property
    def reachable(self) -> bool: ...
    @property
    def reason(self) -> Optional[str]: ...

class SimState:
    """A simulated kit as it is now (driver='sim' only)."""

    @property
    def serial(self) -> str: ...
    @property
    def open(self) -> bool: ...
    @property
    def bit_bang(self) -> bool: ...
    @property
    def powered(self) -> bool: ...
    @property
    def config(self) -> int: ...
    @property
    def trim(self) -> int: ...
    @property
    def reset(self) -> int: ...
    @property
    def trig(self) -> int: ...
    @property
    def writes(self) -> int: ...

class Defaults:
    """quillonctl's configuration file, as load_defaults() read it."""

    @property
    def path(self) -> str: ...
    @property
    def found(self) -> bool: ...
    @property
    def driver(self) -> Optional[_Driver]: ...
    @property
    def backup(self) -> Optional[str]: ...
    @property
    def log(self) -> Optional[str]: ...
    @property
    def report(self) -> Optional[str]: ...
    @property
    def aliases(self) -> dict[str, str]: ...
    def serial_of(self, name: str) -> str:
        """The serial number an alias stands for; any other name as it is."""

def load_defaults(path: Optional[_Path] = None) -> Defaults:
    """Reads quillonctl's configuration file (by default the user's); only when asked.
    A file that does not exist sets nothing; a bad one raises SettingsError."""

# A register pair as a batch's report has it: config (bits 0-6), counter,
# mode, power, trip and trim, each None when unknown.
_Registers = dict[str, Union[int, str, None]]

class KitRecord:
    """One kit of run_all: what quillonctl --all --report records for it, and what the
    function returned."""

    @property
    def index(self) -> int: ...
    @property
    def serial(self) -> str: ...
    @property
    def usb_path(self) -> Optional[str]: ...
    @property
    def ok(self) -> bool: ...
    @property
    def failure(self) -> Optional[str]: ...
    @property
    def error(self) -> Optional[str]: ...
    @property
    def part(self) -> Optional[Literal["ZT7410", "ZT7410C"]]: ...
    @property
    def before(self) -> Optional[_Registers]: ...
    @property
    def programmed(self) -> Optional[_Registers]: ...
    @property
    def read_back(self) -> Optional[_Registers]: ...
    @property
    def now(self) -> Optional[_Registers]: ...
    @property
    def verified(self) -> Optional[bool]: ...
    @property
    def attempts(self) -> int: ...
    @property
    def seconds(self) -> float: ...
    @property
    def time(self) -> Optional[str]: ...
    @property
    def version(self) -> Optional[str]: ...
    @property
    def settings_file(self) -> Optional[str]: ...
    @property
    def backup(self) -> Optional[str]: ...
    @property
    def dry_run(self) -> bool: ...
    @property
    def exit_code(self) -> int: ...
    @property
    def value(self) -> Any: ...

def run_all(
    func: Callable[[Kit], Any],
    *,
    watch: bool = False,
    until: Union[int, threading.Event, None] = None,
    on_record: Optional[Callable[[KitRecord], Any]] = None,
    report: Optional[_Path] = None,
    report_format: Literal["jsonl", "csv"] = "jsonl",
    backup: Optional[_Path] = None,
    retry: int = 0,
    dry_run: bool = False,
    driver: Optional[_Driver] = None,
    sim_kits: int = 0,
    sim: Optional[_SimKeys] = None,
    sim_kit: Optional[_SimKits] = None,
    sim_latency_us: int = 0,
    sim_no_wait: bool = False,
    defaults: Optional[Defaults] = None,
) -> list[KitRecord]:
    """Runs func(kit) on every kit the driver lists, all at once, as quillonctl --all
    runs its steps; one KitRecord per kit, in the listing's order. watch=True: a
    production loop (quillonctl --all --watch), each kit as it is plugged in, until
    that many kits or the event is set; on_record gets each record as its kit finishes."""

def list_kits(
    driver: Optional[_Driver] = None,
    *,
    serial: Optional[str] = None,
    index: Optional[int] = None,
    usb_path: Optional[str] = None,
    trace: Optional[_Path] = None,
    sim_kits: int = 0,
    sim: Optional[_SimKeys] = None,
    sim_kit: Optional[_SimKits] = None,
    sim_latency_us: int = 0,
    sim_no_wait: bool = False,
    strict: bool = False,
    dry_run: bool = False,
    backup: Optional[_Path] = None,
    defaults: Optional[Defaults] = None,
) -> list[KitInfo]:
    """The kits the driver can reach now, in the order it opens them by index.

    Takes every argument Kit() takes and checks it as Kit() does; serial, index,
    usb_path, trace, sim_no_wait, strict, dry_run and backup change nothing: every
    kit is listed, no trace or backup is written."""

class Kit:
    """A session with one kit; a context manager."""

    def __init__(
        self,
        driver: Optional[_Driver] = None,
        *,
        serial: Optional[str] = None,
        index: Optional[int] = None,
        usb_path: Optional[str] = None,
        trace: Optional[_Path] = None,
        sim_kits: int = 0,
        sim: Optional[_SimKeys] = None,
        sim_kit: Optional[_SimKits] = None,
        sim_latency_us: int = 0,
        sim_no_wait: bool = False,
        strict: bool = False,
        dry_run: bool = False,
        backup: Optional[_Path] = None,
        defaults: Optional[Defaults] = None,
    ) -> None: ...
    def open(self) -> Result:
        """Opens the kit and starts the link; the with statement calls it."""
    def close(self) -> Result:
        """Switches the supply off and shuts the link down; the with statement calls it."""
    def __enter__(self) -> Kit: ...
    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc_value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...
    @property
    def is_open(self) -> bool: ...
    @property
    def open_result(self) -> Optional[Result]: ...
    @property
    def driver(self) -> str: ...
    @property
    def dry_run(self) -> bool: ...
    @property
    def backup_path(self) -> Optional[str]:
        """The backup made before the first step that wrote; None before one was."""
    def read(self) -> Config:
        """Reads the configuration register (until two reads agree)."""
    def program(
        self,
        *,
        counter: Optional[_Counter] = None,
        mode: Optional[_Mode] = None,
        power: Optional[_Power] = None,
        trip: Optional[_Trip] = None,
    ) -> Config:
        """Programs the fields given; the others keep what the chip holds. Returns what was read back."""
    def trim_read(self) -> Trim:
        """Reads the trim register (NoTrimCapacitor on a ZT7410)."""
    def trim_program(self, value: int) -> Trim:
        """Programs the trim (-127 to 127) and returns what was read back."""
    def power(self, on: Union[bool, Literal[0, 1]]) -> Result:
        """Switches the chip's supply on (True or 1) or off (False or 0)."""
    def reset(self, level: _Level) -> Result:
        """Drives Reset-B: 0 low, 1 high."""
    def trig(self, level: _Level) -> Result:
        """Drives Trig-B: 0 low, 1 high."""
    def pulse(self) -> Result:
        """Gives Trig-B one negative pulse; it ends high."""
    def save(self, path: _Path) -> Settings:
        """Reads the configuration (and a ZT7410C's trim) into a settings file."""
    def program_from(self, path: _Path, *, config_only: bool = False) -> Settings:
        """Programs a settings file into the chip: every field, then its trim on a ZT7410C.

        A file of the other part raises VerifyError, nothing written; config_only=True
        writes the file's configuration alone, without its trim, on either part."""
    def verify(
        self,
        *,
        counter: Optional[_Counter] = None,
        mode: Optional[_Mode] = None,
        power: Optional[_Power] = None,
        trip: Optional[_Trip] = None,
        trim: Optional[int] = None,
    ) -> Comparison:
        """Compares the chip with the fields given and writes nothing; VerifyError when one differs."""
    def verify_from(self, path: _Path) -> Comparison:
        """Compares the chip with a settings file and writes nothing; VerifyError when it differs."""
    def sim_state(self) -> Optional[SimState]:
        """The simulated kit as it is now; None for the other drivers or before open."""
