# The series loop stops one term early.
import struct
import sys


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


print("This program solves the differential equation y''=-xy")
print("using the method of undetermined coefficients.\n")
print("Written by Velmora for the Numerical Analysis course.\n")
print("Please enter how many terms you need in your solution.")
while True:
    n = int(input("N="))
    if n > 1:
        break
    print("Please enter a value larger than 1")
a = [0.0] * n
print()
print("Please enter the boundary values:")
a[0] = single(float(input("y(0)=")))
print()
a[1] = single(float(input("y'(0)=")))
for k in range(3, n):
    a[k] = single(-a[k - 3] / (k * (k - 1)))
# input() took the line end of the y'(0) line with it: the first pause has
# nothing left to read, and at a terminal it does not wait.
print()
print("Press enter to continue")
print()
z = 0
while z < n and a[z] == 0:
    z += 1
line = "%gx^%d" % (a[z], z) if z < n else ""
for k in range(z + 1, n - 1):
    if a[k] != 0:
        line += "+(%g)x^%d" % (a[k], k)
print(line)
sys.stdout.write("Press enter to continue")
sys.stdout.flush()
sys.stdin.readline()
