// The program of a layer's link check (cmake/Layers.cmake): never run. It is linked with every
// object of one library and with only the libraries that library links, so a call into a
// library it may not use is an undefined reference.
int main() { return 0; }
