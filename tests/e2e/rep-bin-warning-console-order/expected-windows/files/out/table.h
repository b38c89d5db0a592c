#if 0   /* auto generated: IF:NOSUCH */
int a;
#endif  /* auto generated */
