function fit_fail(mnemonic, varargin)
% Ends the call with the error of fit_messages' row MNEMONIC, its text
% formatted with the figures given.
[identifier, text] = fit_messages(mnemonic, varargin{:});
error(struct('identifier', identifier, 'message', text));
end
