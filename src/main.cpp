// The host entry: options, machine directory, run.
int main() { return 0; }
