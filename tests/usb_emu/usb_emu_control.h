#pragma once
// What a test may do to the emulated bus besides what libusb offers: plug
// the kits in afresh from the environment, look at a chip's registers. The
// test finds these at run time (dlsym), as the emulation is only there when
// the loader chose it over the system's libusb.

#ifdef __cplusplus
extern "C" {
#endif

// Unplugs every kit and plugs in what the QUILLON_USB_EMU_* variables say now.
void quillon_usb_emu_replug(void);
// The configuration and trim registers of the kit with that serial (null:
// the first kit); 0, or -1 when there is no such kit.
int quillon_usb_emu_registers(const char* serial, unsigned char* config, unsigned char* trim);
// 1 when the kit has been pulled out, 0 when not, -1 when there is no such kit.
int quillon_usb_emu_unplugged(const char* serial);
// Bulk OUT transfers that reached the kit's board; -1 when there is no such kit.
int quillon_usb_emu_writes(const char* serial);

#ifdef __cplusplus
}
#endif
