// A program whose main thread ends (pthread_exit) while its one worker thread runs on, the shape
// of some servers and runtimes: its thread group leader is a zombie while the process runs. The
// worker waits until a signal ends the process.
#include <pthread.h>
#include <unistd.h>

namespace {
void* Wait(void*) {
    for (;;) pause();
    return nullptr;
}
}  // namespace

int main() {
    pthread_t worker;
    if (pthread_create(&worker, nullptr, Wait, nullptr) != 0) return 1;
    pthread_exit(nullptr);
}
