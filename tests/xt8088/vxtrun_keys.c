// vxtrun_keys: the emulated PC/XT of ../shared/emulators/xt-rig (its driver/vxtrun.c) with
// a keyboard: scripted key events at given emulated times.
// Builds an IBM PC/XT: 8088 @ 4.77 MHz, 640K RAM, chipset (PIC/DMA/PIT/PPI), GLaBIOS,
// CGA, VirtualXT disk device (+ a tiny option ROM hooking INT 13h/19h), emulator control
// port 0B4h (OUT 0B4h,1 from the guest ends the run). No display.
// --key SECONDS:SCAN (repeatable, in time order): at that emulated second the keyboard
// sends the XT scan code SCAN (hexadecimal; 80h set for a release) to the PPI.
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <vxt/vxt.h>
#include <vxt/vxtu.h>
#include <frontend.h>

extern vxtu_module_entry_func *_vxtu_module_chipset_entry(int(*)(const char*, ...));
extern vxtu_module_entry_func *_vxtu_module_bios_entry(int(*)(const char*, ...));
extern vxtu_module_entry_func *_vxtu_module_cga_entry(int(*)(const char*, ...));
extern vxtu_module_entry_func *_vxtu_module_disk_entry(int(*)(const char*, ...));
extern vxtu_module_entry_func *_vxtu_module_ctrl_entry(int(*)(const char*, ...));

extern int vxt_strict_8086;
extern unsigned long vxt_non8086_count;
extern void (*vxt_non8086_hook)(vxt_word cs, vxt_word ip, vxt_byte opcode, const char *name, int arch);

static int running = 1, shutdown_by_guest = 0, stop_on_non8086 = 0, stopped_non8086 = 0;
static int nlog = 0;
static int num_devices = 0;
static struct vxt_peripheral *devices[VXT_MAX_PERIPHERALS];
static struct frontend_disk_controller disk_controller;
static struct frontend_keyboard_controller keyboard_controller;
#define MAX_KEYS 256
static double key_times[MAX_KEYS];
static int key_codes[MAX_KEYS];
static int num_keys = 0;
static struct frontend_interface fi;

static int logger(const char *fmt, ...) {
	va_list a; va_start(a, fmt); int r = vfprintf(stderr, fmt, a); va_end(a); return r;
}
static int read_file(vxt_system *s, void *fp, vxt_byte *b, int n) { (void)s; return (int)fread(b, 1, (size_t)n, fp); }
static int write_file(vxt_system *s, void *fp, vxt_byte *b, int n) { (void)s; int r = (int)fwrite(b, 1, (size_t)n, fp); fflush(fp); return r; }
static int seek_file(vxt_system *s, void *fp, int off, enum vxtu_disk_seek w) {
	(void)s;
	return fseek(fp, off, w == VXTU_SEEK_START ? SEEK_SET : (w == VXTU_SEEK_CURRENT ? SEEK_CUR : SEEK_END));
}
static int tell_file(vxt_system *s, void *fp) { (void)s; return (int)ftell(fp); }
static const char *resolve_path(enum frontend_path_type t, const char *p) { (void)t; return p; }
static bool set_disk_controller(const struct frontend_disk_controller *c) { disk_controller = *c; return true; }
static bool set_keyboard_controller(const struct frontend_keyboard_controller *c) { keyboard_controller = *c; return true; }

static vxt_byte ctrl(enum frontend_ctrl_command cmd, vxt_byte data, void *ud) {
	(void)data; (void)ud;
	if (cmd == FRONTEND_CTRL_SHUTDOWN) { running = 0; shutdown_by_guest = 1; }
	return 0;
}

static void non8086(vxt_word cs, vxt_word ip, vxt_byte op, const char *name, int arch) {
	if (nlog++ < 20)
		fprintf(stderr, "vxtrun: non-8086 opcode %02X (%s, arch %d) at %04X:%04X\n", op, name, arch, cs, ip);
	if (stop_on_non8086) { running = 0; stopped_non8086 = 1; }
}

static void load(vxtu_module_entry_func *(*entry)(int(*)(const char*, ...)), const char *args) {
	for (vxtu_module_entry_func *f = entry(&logger); *f; f++) {
		struct vxt_peripheral *p = (*f)(VXTU_CAST(&realloc, void*, vxt_allocator*), &fi, args);
		if (p) devices[num_devices++] = p;
	}
}

static double now(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec + t.tv_nsec / 1e9; }

int main(int argc, char *argv[]) {
	const char *floppy = NULL, *bios = "GLABIOS.ROM", *diskrom = "vxtdisk.rom", *screen = NULL;
	double max_emu_s = 120.0, mhz = 4.772726;
	for (int i = 1; i < argc; i++) {
		if (!strcmp(argv[i], "--strict8086")) vxt_strict_8086 = 1;
		else if (!strcmp(argv[i], "--stop-on-non8086")) stop_on_non8086 = 1;
		else if (!strcmp(argv[i], "-a") && i + 1 < argc) floppy = argv[++i];
		else if (!strcmp(argv[i], "--bios") && i + 1 < argc) bios = argv[++i];
		else if (!strcmp(argv[i], "--diskrom") && i + 1 < argc) diskrom = argv[++i];
		else if (!strcmp(argv[i], "--screen") && i + 1 < argc) screen = argv[++i];
		else if (!strcmp(argv[i], "--max-seconds") && i + 1 < argc) max_emu_s = atof(argv[++i]);
		else if (!strcmp(argv[i], "--mhz") && i + 1 < argc) mhz = atof(argv[++i]);
		else if (!strcmp(argv[i], "--key") && i + 1 < argc && num_keys < MAX_KEYS) {
			const char *event = argv[++i];
			const char *colon = strchr(event, ':');
			if (!colon) { fprintf(stderr, "vxtrun: --key SECONDS:SCAN, not %s\n", event); return 64; }
			key_times[num_keys] = atof(event);
			key_codes[num_keys++] = (int)strtol(colon + 1, NULL, 16);
		}
		else { fprintf(stderr, "usage: vxtrun -a FLOPPY.IMG [--bios ROM] [--diskrom ROM] [--strict8086] [--stop-on-non8086] [--max-seconds EMULATED_S] [--mhz F] [--screen OUT.txt] [--key SECONDS:SCAN]...\n"); return 64; }
	}
	if (!floppy) { fprintf(stderr, "vxtrun: -a FLOPPY required\n"); return 64; }
	vxt_set_logger(&logger);
	vxt_non8086_hook = &non8086;

	fi.interface_version = FRONTEND_INTERFACE_VERSION;
	fi.set_disk_controller = &set_disk_controller;
	fi.set_keyboard_controller = &set_keyboard_controller;
	fi.resolve_path = &resolve_path;
	fi.ctrl.callback = &ctrl;
	fi.disk.di = (struct vxtu_disk_interface){ &read_file, &write_file, &seek_file, &tell_file };

	devices[num_devices++] = vxtu_memory_create(&realloc, 0x0, 0xA0000, false); // 640K RAM
	load(_vxtu_module_chipset_entry, "xt");
	char buf[4200];
	snprintf(buf, sizeof buf, "0xFE000,%s", bios); load(_vxtu_module_bios_entry, buf);
	snprintf(buf, sizeof buf, "0xE0000,%s", diskrom); load(_vxtu_module_bios_entry, buf);
	load(_vxtu_module_cga_entry, "");
	load(_vxtu_module_disk_entry, "");
	load(_vxtu_module_ctrl_entry, "");

	int freq = (int)(mhz * 1000000.0);
	vxt_system *s = vxt_system_create(&realloc, freq, devices);
	if (!s) { fprintf(stderr, "vxtrun: could not create system\n"); return 70; }
	vxt_error err = vxt_system_initialize(s);
	if (err != VXT_NO_ERROR) { fprintf(stderr, "vxtrun: initialize: %s\n", vxt_error_str(err)); return 70; }
	FILE *fp = fopen(floppy, "rb+");
	if (!fp || disk_controller.mount(disk_controller.device, 0, fp) != VXT_NO_ERROR) { fprintf(stderr, "vxtrun: cannot mount %s\n", floppy); return 66; }
	disk_controller.set_boot(disk_controller.device, 0);
	vxt_system_reset(s);

	double t0 = now();
	long long cycles = 0, limit = (long long)(max_emu_s * freq);
	int next_key = 0;
	while (running && cycles < limit) {
		while (next_key < num_keys && cycles >= (long long)(key_times[next_key] * freq)) {
			if (!keyboard_controller.push_event ||
			    !keyboard_controller.push_event(keyboard_controller.device,
			                                    (enum vxtu_scancode)key_codes[next_key], false))
				fprintf(stderr, "vxtrun: key %02X at %.2fs not taken\n", key_codes[next_key],
				        key_times[next_key]);
			next_key++;
		}
		struct vxt_step st = vxt_system_step(s, 10000);
		if (st.err != VXT_NO_ERROR) { fprintf(stderr, "vxtrun: step error %s\n", vxt_error_str(st.err)); break; }
		cycles += st.cycles;
	}
	double wall = now() - t0;
	fclose(fp);

	if (screen) { // CGA text page 0, 80x25
		FILE *o = fopen(screen, "w");
		if (o) {
			for (int y = 0; y < 25; y++) {
				char line[81]; int n = 0;
				for (int x = 0; x < 80; x++) {
					vxt_byte c = vxt_system_read_byte(s, 0xB8000 + (y * 80 + x) * 2);
					line[n++] = (c >= 32 && c < 127) ? (char)c : (c ? '?' : ' ');
				}
				while (n && line[n - 1] == ' ') n--;
				line[n] = 0; fprintf(o, "%s\n", line);
			}
			fclose(o);
		}
	}
	fprintf(stderr, "vxtrun: end=%s emulated=%.2fs cycles=%lld wall=%.2fs strict8086=%d non8086_opcodes=%lu\n",
		shutdown_by_guest ? "guest-shutdown" : (stopped_non8086 ? "non8086-stop" : "time-limit"),
		(double)cycles / freq, cycles, wall, vxt_strict_8086, vxt_non8086_count);
	vxt_system_destroy(s);
	return shutdown_by_guest ? 0 : (stopped_non8086 ? 3 : 2);
}
