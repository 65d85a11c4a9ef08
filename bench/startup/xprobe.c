/* Copied from the peer start-up benchmark of these machines (peer-bench/xprobe.c,
 * 2026-12-13); only this note added; run.py compiles it at benchmark time. */
/* xprobe.c - report when a colour band first appears on the X screen.
 * Usage: xprobe RRGGBB [timeout_s]
 * Prints "READY" once connected, then the CLOCK_REALTIME time (seconds,
 * 6 decimals) at which at least MINRUN consecutive pixels of one of a few
 * screen columns match RRGGBB (+-TOL per channel), then exits 0.
 * Exits 1 on timeout.  Polls every 4 ms with XGetImage (cheap on Xvfb).
 * Build: gcc -O2 -o /tmp/peerbench/xprobe xprobe.c -lX11
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#define MINRUN 20
#define TOL 6

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    if (argc < 2) { fprintf(stderr, "usage: xprobe RRGGBB [timeout]\n"); return 2; }
    unsigned long want = strtoul(argv[1], NULL, 16);
    double timeout = argc > 2 ? atof(argv[2]) : 60;
    int wr = (want >> 16) & 255, wg = (want >> 8) & 255, wb = want & 255;
    Display *d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "xprobe: cannot open display\n"); return 2; }
    Window root = DefaultRootWindow(d);
    int H = DisplayHeight(d, DefaultScreen(d)), W = DisplayWidth(d, DefaultScreen(d));
    int cols[] = { W / 6, W / 3, W / 2, 2 * W / 3 };
    printf("READY\n");
    fflush(stdout);
    double end = now() + timeout;
    while (now() < end) {
        for (unsigned c = 0; c < sizeof cols / sizeof *cols; c++) {
            XImage *im = XGetImage(d, root, cols[c], 0, 1, H, AllPlanes, ZPixmap);
            if (!im) continue;
            int run = 0;
            for (int y = 0; y < H; y++) {
                unsigned long p = XGetPixel(im, 0, y);
                int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                if (abs(r - wr) <= TOL && abs(g - wg) <= TOL && abs(b - wb) <= TOL) {
                    if (++run >= MINRUN) {
                        printf("%.6f\n", now());
                        fflush(stdout);
                        XDestroyImage(im);
                        return 0;
                    }
                } else {
                    run = 0;
                }
            }
            XDestroyImage(im);
        }
        usleep(4000);
    }
    return 1;
}
