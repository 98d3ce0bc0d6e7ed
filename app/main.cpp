#include <cstdio>
int main() { std::puts("gamehost " GH_VERSION); return 0; }
