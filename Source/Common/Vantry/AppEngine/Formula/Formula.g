// Formula language: scalar formulas, curves and surfaces written as text.
grammar Formula;

options {
    language = C;
    output = AST;
    ASTLabelType = pANTLR3_BASE_TREE;
}

tokens {
    PARAM;
    NEGATE;
}

formula
    : logicalExpression EOF!
    ;

logicalExpression
    : andExpression (OR^ andExpression)*
    ;

andExpression
    : equalityExpression (AND^ equalityExpression)*
    ;

equalityExpression
    : relationalExpression ((EQUALS | NOTEQUALS)^ relationalExpression)*
    ;

relationalExpression
    : additiveExpression ((LTH | LTEQ | GT | GTEQ)^ additiveExpression)*
    ;

additiveExpression
    : multiplicativeExpression ((PLUS | MINUS)^ multiplicativeExpression)*
    ;

multiplicativeExpression
    : powerExpression ((MULT | DIV | MOD)^ powerExpression)*
    ;

powerExpression
    : unaryExpression (POW^ unaryExpression)*
    ;

unaryExpression
    : primaryExpression
    | NOT^ primaryExpression
    | MINUS primaryExpression -> ^(NEGATE primaryExpression)
    ;

primaryExpression
    : '('! logicalExpression ')'!
    | value
    ;

value
    : INTEGER
    | FLOAT
    | STRING
    | DATETIME
    | BOOLEAN
    | function
    | parameter
    ;

parameter
    : IDENT -> ^(PARAM IDENT)
    ;

function
    : IDENT^ '('! (logicalExpression (','! logicalExpression)*)? ')'!
    ;

OR : '||' | 'or' ;
AND : '&&' | 'and' ;
EQUALS : '==' | '=' ;
NOTEQUALS : '!=' | '<>' ;
LTH : '<' ;
LTEQ : '<=' ;
GT : '>' ;
GTEQ : '>=' ;
PLUS : '+' ;
MINUS : '-' ;
MULT : '*' ;
DIV : '/' ;
MOD : '%' ;
POW : '^' ;
NOT : '!' | 'not' ;

STRING
    : '\'' (EscapeSequence | ~('\u0000'..'\u001f' | '\'' | '\\'))* '\''
    ;

INTEGER : ('0'..'9')+ ;
FLOAT : ('0'..'9')* '.' ('0'..'9')+ ;
DATETIME : '#' (~'#')* '#' ;
BOOLEAN : 'true' | 'false' ;
IDENT : ('a'..'z' | 'A'..'Z' | '_' | '$') ('a'..'z' | 'A'..'Z' | '0'..'9' | '_' | '$' | '.' | '[' | ']')* ;

fragment EscapeSequence
    : '\\' ('\'' | '\\' | 'n' | 'r' | 't' | UnicodeEscape)
    ;

fragment UnicodeEscape
    : 'u' HexDigit HexDigit HexDigit HexDigit
    ;

fragment HexDigit
    : '0'..'9' | 'A'..'F' | 'a'..'f'
    ;

WS : (' ' | '\t' | '\n' | '\r' | '\u000c') { $channel = HIDDEN; } ;
