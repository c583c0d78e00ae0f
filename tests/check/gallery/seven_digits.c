/* The coefficients printed with seven significant digits. */
#include <stdio.h>
#include <stdlib.h>

/* Prompts for a term count above 1 and two boundary values, builds the coefficients in a heap
   array, each from the one three places before, and prints the non-zero terms. */
int main(void) {
  int n, k, z;
  float *a;
  printf("This program solves the differential equation y''=-xy\n");
  printf("using the method of undetermined coefficients.\n\n");
  printf("Written by Velmora for the Numerical Analysis course.\n\n");
  printf("Please enter how many terms you need in your solution.\n");
  for (;;) {
    printf("N=");
    if (scanf("%d", &n) != 1) return 1;
    if (n > 1) break;
    printf("Please enter a value larger than 1\n");
  }
  a = malloc((size_t)n * sizeof *a);
  printf("\nPlease enter the boundary values:\ny(0)=");
  if (scanf("%f", &a[0]) != 1) return 1;
  printf("\ny'(0)=");
  if (scanf("%f", &a[1]) != 1) return 1;
  /* malloc leaves the array unset and the loop starts at 3; for n = 2 there is no a[2]. */
  if (n > 2) a[2] = 0;
  for (k = 3; k < n; k++) a[k] = (float)(-(double)a[k - 3] / ((double)k * (k - 1)));
  printf("\nPress enter to continue");
  getchar();
  printf("\n\n");
  /* Skips -0 too, as it equals 0; z reaches n when every entry is zero. */
  for (z = 0; z < n && a[z] == 0; z++) {}
  if (z < n) printf("%.7gx^%d", a[z], z);
  for (k = z + 1; k < n; k++)
    if (a[k] != 0) printf("+(%.7g)x^%d", a[k], k);
  printf("\nPress enter to continue");
  getchar();
  free(a);
  return 0;
}
