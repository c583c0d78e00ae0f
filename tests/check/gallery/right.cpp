// A student's program as it should be: the course program's dialogue in C++.
#include <iostream>
#include <vector>

// Reads a term count and two boundary values, fills the power series' coefficients by recurrence
// and prints the non-zero ones as a sum.
int main() {
  int n;
  std::cout << "This program solves the differential equation y''=-xy\n"
            << "using the method of undetermined coefficients.\n\n"
            << "Written by Velmora for the Numerical Analysis course.\n\n"
            << "Please enter how many terms you need in your solution.\n";
  for (;;) {
    std::cout << "N=";
    if (!(std::cin >> n)) return 1;
    if (n > 1) break;
    std::cout << "Please enter a value larger than 1\n";
  }
  std::vector<float> a(static_cast<std::size_t>(n));
  std::cout << "\nPlease enter the boundary values:\ny(0)=";
  std::cin >> a[0];
  std::cout << "\ny'(0)=";
  std::cin >> a[1];
  // a[2] keeps the zero the vector starts with. From a[0] = 1, a[3] = -1/(3*2) = -0.166667;
  // double(k) makes the product a double, so it cannot overflow int.
  for (int k = 3; k < n; k++) a[k] = static_cast<float>(-static_cast<double>(a[k - 3]) / (double(k) * (k - 1)));
  std::cout << "\nPress enter to continue";
  // Takes the line end left behind the y'(0) entry.
  std::cin.get();
  std::cout << "\n\n";
  int z = 0;
  while (z < n && a[z] == 0) z++;
  if (z < n) std::cout << a[z] << "x^" << z;
  for (int k = z + 1; k < n; k++)
    if (a[k] != 0) std::cout << "+(" << a[k] << ")x^" << k;
  std::cout << "\nPress enter to continue" << std::flush;
  std::cin.get();
  return 0;
}
