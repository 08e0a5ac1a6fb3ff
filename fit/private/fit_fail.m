function fit_fail(mnemonic, varargin)
% Ends the call with error isingmex:fitising:MNEMONIC, its listed text
% formatted with the figures given.
error(struct('identifier', ['isingmex:fitising:' mnemonic], ...
             'message', ['fitising: ' fit_message_text(mnemonic, varargin{:})]));
end
