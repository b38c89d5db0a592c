/* A NOSUCH conditional around int a, which the output writes as an #if 0 block. */
$IF:NOSUCH$
int a;
/* Ends the conditional, which the output closes with #endif. */
$ENDIF$
