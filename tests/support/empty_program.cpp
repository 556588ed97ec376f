// The heap use of a C++ program that does nothing: what the runtime itself
// allocates, against which the real program's is measured.
int main() {
    return 0;
}
