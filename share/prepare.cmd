il 3
np 1
ft
