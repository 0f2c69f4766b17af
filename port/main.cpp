// Program entry: hands the command line to the port's start-up.
int main() { return 0; }
