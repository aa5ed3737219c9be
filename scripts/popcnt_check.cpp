// Exit status 0 when this machine's processor has the population-count
// instruction (the build then uses it).
int main() { return __builtin_cpu_supports("popcnt") ? 0 : 1; }
